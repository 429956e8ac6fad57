#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QList>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/account_attribute.h"
#include "state/provider_element.h"
#include "ui/account_attribute/account_attribute_form_notifier.h"
#include "ui/common/kit/form_dialog.h"

namespace hv {

class BoundDropdown;
class Navigator;
class ProviderContainer;

// The form that registers an account attribute (AddAccountAttributePage) or changes one
// (EditingAccountAttributePage): a free base and the two groups, each picked from the server's lists. The
// attribute is named after its base. Closes with add, modify or cancel; a failed save keeps the form open.
class AccountAttributeFormDialog : public FormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountAttributeFormDialog)

public:
    ~AccountAttributeFormDialog() override;

    // Shows the register form, or the edit form of `attribute`, closed only by its own buttons, and yields what
    // it closed with.
    static QCoro::Task<std::optional<DialogActionType>> open(Navigator &navigator, ProviderContainer &container,
                                                             std::optional<AccountAttribute> attribute = std::nullopt);

    [[nodiscard]] BoundDropdown *dropdown(AttributeBox box) const;

protected:
    AccountAttributeFormDialog(ProviderContainer &container, std::optional<AccountAttribute> attribute);

private:
    // Everything the form shows follows from the providers; any change shows all of it again.
    void render();
    [[nodiscard]] bool showsList(AttributeBox box) const;
    void renderLocations();
    void renderGroups(AttributeBox box);
    void pick(AttributeBox box, int index);
    void tapDoneButton();
    void onSaveFailed();
    // Binds a box to its list, kept in `into`.
    template <class P, class Items>
    void bindList(AttributeBox box, const P &provider, Items &into, std::function<void()> retry);
    void cancel();
    [[nodiscard]] AccountAttributeFormNotifier &form() const;

    ProviderContainer &_container;
    std::optional<AccountAttribute> _attribute;
    std::vector<ProviderSubscription> _links;
    BoundDropdown *_location;
    BoundDropdown *_rpGroup;
    BoundDropdown *_csGroup;
    // The lists as their bindings last gave them.
    QList<std::shared_ptr<Location>> _allLocations;
    QList<std::shared_ptr<LocationGroup>> _allGroups;
    QList<std::shared_ptr<Location>> _offeredLocations;
    QList<std::shared_ptr<LocationGroup>> _offeredRpGroups;
    QList<std::shared_ptr<LocationGroup>> _offeredCsGroups;
    bool _rendering = false;
    bool _renderAgain = false;
};

// The register form.
class AddAccountAttributePage final : public AccountAttributeFormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddAccountAttributePage)

public:
    explicit AddAccountAttributePage(ProviderContainer &container);
    ~AddAccountAttributePage() override;
};

// The edit form of one attribute.
class EditingAccountAttributePage final : public AccountAttributeFormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditingAccountAttributePage)

public:
    EditingAccountAttributePage(ProviderContainer &container, AccountAttribute attribute);
    ~EditingAccountAttributePage() override;
};

} // namespace hv
