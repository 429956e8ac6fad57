/*
 * Pins down how RequestBuilder turns plain strings into the exact bytes of a request: URLs, query
 * strings, form bodies and the headers of uploaded files. Most checks compare encoded bytes with
 * literals, because a decoded comparison would hide whether a character had been escaped.
 * OrderedParams gathers names and values, which buildUrl then writes behind the question mark or
 * encodeParams writes as a form body. Nothing is sent and the tests share no state, so they can
 * run in any order.
 */
#include <QTest>

#include "platform/http/request_builder.h"

using hv::OrderedParams;
using hv::RequestBuilder;
using namespace Qt::StringLiterals;

class TestRequestBuilder final : public QObject
{
    Q_OBJECT

private slots:
    void joinsBaseAndPath_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("pathValues");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("plain") << u"https://gw.example.jp/heli/api"_s << u"/v1/cautions"_s << QStringList()
                               << QByteArray("https://gw.example.jp/heli/api/v1/cautions");
        // The base ends with a slash and the path starts with one; the join must leave a single
        // slash, or the server would see an empty segment.
        QTest::newRow("double slash collapsed")
            << u"https://gw.example.jp/heli/api/"_s << u"/v1/cautions"_s << QStringList()
            << QByteArray("https://gw.example.jp/heli/api/v1/cautions");
        // Collapsing covers slashes inside the base as well as at the seam: "//a/" plus "//b"
        // gives "/a/b". The two slashes after "http:" must survive it.
        QTest::newRow("triple slash collapsed")
            << u"http://127.0.0.1:8080//a/"_s << u"//b"_s << QStringList() << QByteArray("http://127.0.0.1:8080/a/b");
        QTest::newRow("integer id") << u"https://gw.example.jp/heli/api"_s << u"/v1/cautions/"_s << QStringList{u"42"_s}
                                    << QByteArray("https://gw.example.jp/heli/api/v1/cautions/42");
        // Path values become segments of their own, so a missing slash is put in before "42" and
        // another between "42" and "files".
        QTest::newRow("id after a path without its slash")
            << u"https://gw.example.jp/heli/api"_s << u"/v1/cautions"_s << QStringList{u"42"_s, u"files"_s}
            << QByteArray("https://gw.example.jp/heli/api/v1/cautions/42/files");
        // A value must stay one segment. Left as it is, the slash in "a/b?c" would split it and
        // the question mark would start the query, hence %2F and %3F.
        QTest::newRow("text id with slash and query")
            << u"https://gw.example.jp/x"_s << u"/v1/users/"_s << QStringList{u"a/b?c"_s}
            << QByteArray("https://gw.example.jp/x/v1/users/a%2Fb%3Fc");
        // Path values are escaped more sparingly than query values: "@" and "+" stay as they are
        // here, while the query and form tests expect %40 and %2B.
        QTest::newRow("ordinary user id unchanged")
            << u"https://gw.example.jp/x"_s << u"/v1/users/"_s << QStringList{u"user@x.jp+1"_s}
            << QByteArray("https://gw.example.jp/x/v1/users/user@x.jp+1");
    }
    void joinsBaseAndPath()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QStringList, pathValues);
        QFETCH(QByteArray, expected);
        const QUrl url = RequestBuilder::buildUrl(base, path, pathValues, {});
        QVERIFY(url.isValid());
        QCOMPARE(url.toEncoded(), expected);
    }

    void resolvesBaseOverride_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("expected");

        const QString client = u"https://gw.example.jp/heli/api"_s;
        QTest::newRow("none") << QString() << client;
        QTest::newRow("absolute") << u"https://gw.example.jp/account/api/heli/company"_s
                                  << u"https://gw.example.jp/account/api/heli/company"_s;
        // A relative override keeps only the scheme and host of the client base. Its path replaces
        // "/heli/api" rather than being appended to it.
        QTest::newRow("relative") << u"/account/api"_s << u"https://gw.example.jp/account/api"_s;
    }
    void resolvesBaseOverride()
    {
        QFETCH(QString, override);
        QFETCH(QString, expected);
        // The table marks "no override" with a null QString, which becomes nullopt here. The test
        // is isNull, so an empty but non-null string would be passed on as a given override.
        const std::optional<QString> given = override.isNull() ? std::nullopt : std::optional(override);
        QCOMPARE(RequestBuilder::resolveBase(u"https://gw.example.jp/heli/api"_s, given), expected);
    }

    void buildsQueryInOrder()
    {
        OrderedParams query;
        // An absent optional and an empty list leave no trace in the query, but an optional
        // holding an empty text still gives "updatedAt=". A list repeats its name once per element
        // in list order, so {3, 1} is not sorted.
        query.add(u"companyId"_s, u"c1"_s)
            .addOptional(u"absent"_s, std::nullopt)
            .addOptional(u"updatedAt"_s, QString(u""_s))
            .addList(u"flightMemoIds"_s, QList<qint64>{3, 1})
            .addList(u"none"_s, QStringList())
            .add(u"environment"_s, 1);
        const QUrl url = RequestBuilder::buildUrl(u"https://gw.example.jp", u"/v1/x", {}, query);
        QCOMPARE(url.toEncoded(),
                 QByteArray("https://gw.example.jp/v1/x?companyId=c1&updatedAt=&flightMemoIds=3&flightMemoIds=1"
                            "&environment=1"));
    }

    void leavesQueryOutWhenEmpty()
    {
        OrderedParams query;
        // The only parameter is absent, so the URL must also end without a bare question mark.
        query.addOptional(u"updatedAt"_s, std::nullopt);
        QCOMPARE(RequestBuilder::buildUrl(u"https://gw.example.jp", u"/v1/x", {}, query).toEncoded(),
                 QByteArray("https://gw.example.jp/v1/x"));
    }

    void encodesValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");

        QTest::newRow("plus") << u"+"_s << QByteArray("%2B");
        QTest::newRow("ampersand") << u"&"_s << QByteArray("%26");
        QTest::newRow("equals") << u"="_s << QByteArray("%3D");
        QTest::newRow("blank") << u" "_s << QByteArray("%20");
        QTest::newRow("percent") << u"%"_s << QByteArray("%25");
        // Text is escaped byte by byte from its UTF-8 form: the two characters take three bytes
        // each, which gives six escapes.
        QTest::newRow("japanese") << u"日本"_s << QByteArray("%E6%97%A5%E6%9C%AC");
        QTest::newRow("unreserved kept") << u"aZ09-._~"_s << QByteArray("aZ09-._~");
        // Colons are escaped along with the plus, so "+09:00" becomes "%2B09%3A00".
        QTest::newRow("offset time") << u"2024-05-01T09:30:00+09:00"_s
                                     << QByteArray("2024-05-01T09%3A30%3A00%2B09%3A00");
    }
    void encodesValues()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(RequestBuilder::encode(text), encoded);
    }

    // QUrl must keep %2B on the wire, or the server reads the plus as a blank.
    void keepsEncodedPlusInUrl()
    {
        OrderedParams query;
        query.add(u"updatedAt"_s, u"09:30:00+09:00"_s);
        const QUrl url = RequestBuilder::buildUrl(u"https://gw.example.jp", u"/v1/x", {}, query);
        // FullyEncoded asks for the query with its escapes in place; a decoded form could not show
        // whether %2B had survived.
        QCOMPARE(url.query(QUrl::FullyEncoded), u"updatedAt=09%3A30%3A00%2B09%3A00"_s);
    }

    void encodesTokenFormInOrder()
    {
        OrderedParams form;
        form.add(u"company_id"_s, u"c1"_s)
            .add(u"username"_s, u"user@x.jp"_s)
            .add(u"password"_s, u"p+w&=%"_s)
            .add(u"grant_type"_s, u"password"_s)
            .add(u"client_id"_s, u"totc-unhrck-krbk-mmi"_s)
            .add(u"client_secret"_s, u"s"_s);
        QCOMPARE(RequestBuilder::encodeParams(form),
                 QByteArray("company_id=c1&username=user%40x.jp&password=p%2Bw%26%3D%25&grant_type=password"
                            "&client_id=totc-unhrck-krbk-mmi&client_secret=s"));
    }

    void namesUploadedFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("disposition");

        // Backslashes count as folder separators too, whichever platform the test runs on.
        QTest::newRow("windows path") << u"C:\\data\\photo.jpg"_s
                                      << QByteArray("form-data; name=\"files\"; filename=\"photo.jpg\"");
        // Characters beyond ASCII go into the header as raw UTF-8 bytes, unlike in a query, where
        // they are percent-escaped.
        QTest::newRow("posix path, no folders sent")
            << u"/home/u/写真.jpg"_s
            << QByteArray("form-data; name=\"files\"; filename=\"") + QStringLiteral(u"写真.jpg").toUtf8() + '"';
        QTest::newRow("bare name") << u"photo.jpg"_s << QByteArray("form-data; name=\"files\"; filename=\"photo.jpg\"");
        // A raw quote would close the filename and a raw line break would start a new header line,
        // so they become %22, %0D and %0A. The colon and the blank do no such harm and stay.
        QTest::newRow("quote and line breaks escaped")
            << u"/tmp/a\"b\r\nX-Injected: 1.jpg"_s
            << QByteArray("form-data; name=\"files\"; filename=\"a%22b%0D%0AX-Injected: 1.jpg\"");
        // The u""_s literal carries its length, so the text does not stop at U+0000. U+0085 lies
        // outside ASCII and is two bytes in UTF-8, hence the two escapes %C2%85.
        QTest::newRow("every control character escaped")
            << u"/tmp/a\u0000b\tc\u001Fd\u007Fe\u0085f.jpg"_s
            << QByteArray("form-data; name=\"files\"; filename=\"a%00b%09c%1Fd%7Fe%C2%85f.jpg\"");
    }
    void namesUploadedFiles()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, disposition);
        QCOMPARE(RequestBuilder::contentDisposition(u"files", RequestBuilder::uploadFileName(path)), disposition);
    }

    void escapesFieldNames()
    {
        // Without a file name the filename parameter is left out altogether, and the field name
        // follows the same escaping rules as a file name.
        QCOMPARE(RequestBuilder::contentDisposition(u"a\"\nb", std::nullopt),
                 QByteArray("form-data; name=\"a%22%0Ab\""));
    }

    void typesUploadedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type");

        // The upper-case ending shows that the extension is matched without regard to case.
        QTest::newRow("jpg") << u"photo.JPG"_s << QByteArray("image/jpeg");
        QTest::newRow("pdf") << u"doc.pdf"_s << QByteArray("application/pdf");
        QTest::newRow("zip") << u"points.zip"_s << QByteArray("application/zip");
        QTest::newRow("csv") << u"points.csv"_s << QByteArray("text/csv");
    }
    void typesUploadedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        QCOMPARE(RequestBuilder::uploadContentType(name), type);
    }
};

QTEST_GUILESS_MAIN(TestRequestBuilder)
#include "tst_request_builder.moc"
