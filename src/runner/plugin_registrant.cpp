#include "plugin_registrant.h"

// Each platform service lives in the application behind its own interface, so the registrations have nothing
// to set up; they keep the order and the names the engine sees.
namespace {

void ConnectivityPluginRegisterWithRegistrar(PluginRegistrar *) {}
void FirebaseCorePluginRegisterWithRegistrar(PluginRegistrar *) {}
void SecureStoragePluginRegisterWithRegistrar(PluginRegistrar *) {}
void ObjectStoreLibsPluginRegisterWithRegistrar(PluginRegistrar *) {}
void PdfRendererPluginRegisterWithRegistrar(PluginRegistrar *) {}
void ScreenRetrieverPluginRegisterWithRegistrar(PluginRegistrar *) {}
void UrlOpenerPluginRegisterWithRegistrar(PluginRegistrar *) {}
void WindowControlPluginRegisterWithRegistrar(PluginRegistrar *) {}

} // namespace

void AttachPluginLibraries(PluginRegistrarSource &engine)
{
    ConnectivityPluginRegisterWithRegistrar(engine.GetRegistrarForPlugin("ConnectivityPlugin"));
    FirebaseCorePluginRegisterWithRegistrar(engine.GetRegistrarForPlugin("FirebaseCorePlugin"));
    SecureStoragePluginRegisterWithRegistrar(engine.GetRegistrarForPlugin("SecureStoragePlugin"));
    ObjectStoreLibsPluginRegisterWithRegistrar(engine.GetRegistrarForPlugin("ObjectStoreLibsPlugin"));
    PdfRendererPluginRegisterWithRegistrar(engine.GetRegistrarForPlugin("PdfRendererPlugin"));
    ScreenRetrieverPluginRegisterWithRegistrar(engine.GetRegistrarForPlugin("ScreenRetrieverPlugin"));
    UrlOpenerPluginRegisterWithRegistrar(engine.GetRegistrarForPlugin("UrlOpenerPlugin"));
    WindowControlPluginRegisterWithRegistrar(engine.GetRegistrarForPlugin("WindowControlPlugin"));
}
