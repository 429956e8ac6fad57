// The download URLs: the attachments of the records (the files uploaded, the bytes given through /_dev/changes,
// else generated ones) and the address-block archive.
#include <QRegularExpression>

#include "attachment_generator.h"
#include "routes/route_helpers.h"
#include "server_routes.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

// Answers file downloads by trying the sources in a fixed order: the block archive, uploads, given
// bytes, then generated content. Because the archive comes first, an upload with its name cannot
// replace it. The star route lets through whatever follows the folder, so the expression decides
// which names are valid.
void addDownloadRoutes(RouteTable &table, ServerState &state)
{
    table.under(kRestBase).add({"GET"}, "/v1/files/*", [&state](const HttpRequestRecord &request, const PathParams &) {
        // Matched against the raw path, so a name with a percent escape, a slash or a second dot
        // is not found. Unlike "$", the closing \z does not accept a trailing newline.
        static const QRegularExpression filePath(
            QStringLiteral(R"(^/heli/api/v1/files/([A-Za-z0-9_-]{1,64})\.([A-Za-z]{3,4})\z)"));
        const auto match = filePath.match(QString::fromUtf8(request.path));
        if (!match.hasMatch()) {
            return notFound();
        }
        if (match.captured(1) == u"block1s_archive" && match.captured(2) == u"zip") {
            return ReplyScript::text(200, state.blockArchive(), "application/zip");
        }
        const auto &uploads = state.data().uploads;
        // Uploads are found by name alone, and the extension asked for sets just the content type.
        // Given bytes are found by name and extension together.
        if (const auto upload = uploads.find(match.captured(1)); upload != uploads.end()) {
            return ReplyScript::text(200, upload->second.bytes, attachmentContentType(match.captured(2)));
        }
        const auto &given = state.data().attachmentBodies;
        if (const auto body = given.find(match.captured(1) + u'.' + match.captured(2)); body != given.end()) {
            return ReplyScript::text(200, body->second, attachmentContentType(match.captured(2)));
        }
        const auto file = generateAttachment(match.captured(1), match.captured(2));
        if (!file) {
            return notFound();
        }
        return ReplyScript::text(200, file->body, file->contentType);
    });
}

} // namespace hv::dev
