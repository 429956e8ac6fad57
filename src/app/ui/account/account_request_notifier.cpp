#include "ui/account/account_request_notifier.h"

#include "common/util/log.h"

namespace hv {

AccountRequestError AccountRequestError::transport(std::shared_ptr<const TransportError> error)
{
    AccountRequestError result(error ? error->message().toUtf8() : QByteArray("request failed"));
    result._transport = std::move(error);
    return result;
}

AccountRequestError AccountRequestError::halfDone(ErrorDialogType dialog)
{
    AccountRequestError result(dialog == ErrorDialogType::addAccountLink ? "the account link was not set"
                                                                         : "the account was not removed");
    result._dialog = dialog;
    return result;
}

AccountRequestError AccountRequestError::refused()
{
    return AccountRequestError("the server refused the change");
}

AccountRequestError AccountRequestError::unreadable()
{
    return AccountRequestError("the reply could not be read");
}

AccountRequestError AccountRequestError::from(const std::exception_ptr &error)
{
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const AccountRequestError &known) {
        return known;
    } catch (...) { // anything else reads as an unreadable reply
    }
    return unreadable();
}

void logUnreadableReply(const std::exception &error)
{
    log.error(error);
}

} // namespace hv
