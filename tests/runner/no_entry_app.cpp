// A loadable module without the application entry point.
extern "C" int hovanta_unrelated_symbol()
{
    return 0;
}
