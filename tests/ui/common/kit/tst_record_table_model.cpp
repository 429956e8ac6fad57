#include <memory>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "model/entity/account_attribute.h"
#include "model/entity/user.h"
#include "state/provider.h"
#include "support/fake_clock.h"
#include "ui/common/kit/async_value_binding.h"
#include "ui/common/kit/record_table_model.h"

using namespace Qt::StringLiterals;
using hv::AsyncValue;
using hv::RecordColumn;
using hv::User;

namespace {

using Users = QList<std::shared_ptr<User>>;
using UserTable = hv::RecordTableModel<std::shared_ptr<User>>;

inline constexpr hv::StateProvider<Users> usersProvider{[](hv::Ref) { return Users(); }};
inline constexpr hv::StateProvider<AsyncValue<Users>> asyncUsersProvider{[](hv::Ref) { return AsyncValue<Users>(); }};

std::shared_ptr<User> user(const QString &id, const QString &role = u"heli_general"_s)
{
    return std::make_shared<User>(User{.userId = id, .companyId = u"C001"_s, .role = role});
}

QList<RecordColumn<User>> userColumns()
{
    return {RecordColumn<User>::of(u"ユーザーID"_s, &User::userId),
            RecordColumn<User>{u"権限"_s, [](const User &u) { return QVariant(u.role); },
                               [](const User &u) { return u.role.toUpper(); }},
            RecordColumn<User>::of(u"更新日時"_s, &User::updatedAt)};
}

QStringList rowIds(const QAbstractItemModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids.append(model.index(row, 0).data(hv::RecordTableModelBase::kRawRole).toString());
    }
    return ids;
}

} // namespace

// Value records compile too: they are held as they are and compared by value.
template class hv::RecordTableModel<hv::AccountAttribute>;

class TestRecordTableModel final : public QObject
{
    Q_OBJECT

private slots:
    void followsTheProviderKeepingTheRowsThatStay_data()
    {
        QTest::addColumn<bool>("async");
        QTest::newRow("list") << false;
        QTest::newRow("async list") << true;
    }

    // Every step runs under the fatal model tester, so a wrong begin/end pair or index fails at once.
    void followsTheProviderKeepingTheRowsThatStay()
    {
        QFETCH(bool, async);
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock);
        const auto publish = [&](const Users &users) {
            if (async) {
                container.set(asyncUsersProvider, AsyncValue<Users>::data(users));
            } else {
                container.set(usersProvider, users);
            }
        };
        const auto a = user(u"a"_s);
        const auto b = user(u"b"_s, u"cs"_s);
        const auto c = user(u"c"_s);
        const auto x = user(u"x"_s);
        publish({a, b});

        UserTable model(userColumns());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // A list that loads reaches the model through the binder, as in ManagementListView.
        QWidget owner;
        if (async) {
            auto *binding = new hv::AsyncValueBinding(
                &owner, {.loading = hv::OnLoading::keepContent, .failure = hv::OnFailure::logOnly});
            binding->bind(container, asyncUsersProvider, [&model](const Users &users) { model.setRecords(users); });
        } else {
            model.bind(container, usersProvider);
        }
        QCOMPARE(rowIds(model), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"権限"_s);
        QCOMPARE(model.index(1, 1).data().toString(), u"CS"_s);
        QCOMPARE(model.index(1, 1).data(hv::RecordTableModelBase::kRawRole).toString(), u"cs"_s);
        QVERIFY(!model.index(1, 2).data(hv::RecordTableModelBase::kRawRole).isValid()); // no updatedAt
        QCOMPARE(model.index(1, 2).data().toString(), QString());
        QCOMPARE(model.recordAt(1), b);

        // A view's selection stays on the record while rows come and go around it.
        QItemSelectionModel selection(&model);
        selection.select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        publish({a, x, b});
        QCOMPARE(rowIds(model), (QStringList{u"a"_s, u"x"_s, u"b"_s}));
        QCOMPARE(selection.selectedRows(), QModelIndexList{model.index(2, 0)});
        publish({x, b, c}); // one row gone at the top, one added at the bottom
        QCOMPARE(rowIds(model), (QStringList{u"x"_s, u"b"_s, u"c"_s}));
        QCOMPARE(selection.selectedRows(), QModelIndexList{model.index(1, 0)});
        const auto d = user(u"d"_s);
        publish({a, x, d, b, c, d});
        QCOMPARE(rowIds(model), (QStringList{u"a"_s, u"x"_s, u"d"_s, u"b"_s, u"c"_s, u"d"_s}));
        QCOMPARE(selection.selectedRows(), QModelIndexList{model.index(3, 0)});
        publish({x, b, c});
        QCOMPARE(selection.selectedRows(), QModelIndexList{model.index(1, 0)});
        QCOMPARE(resets.size(), 0);

        // A plain record that stayed is repainted: it may have changed in place.
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        b->role = u"heli_admin"_s;
        publish({b, c});
        QCOMPARE(rowIds(model), (QStringList{u"b"_s, u"c"_s}));
        QVERIFY(!changes.isEmpty());
        QCOMPARE(model.index(0, 1).data().toString(), u"HELI_ADMIN"_s);

        if (async) {
            // Loading again or failing keeps the last rows.
            container.set(asyncUsersProvider, AsyncValue<Users>::data({b, c}).reloading());
            container.set(asyncUsersProvider, AsyncValue<Users>::data({b, c}).failed(
                                                  std::make_exception_ptr(std::runtime_error("offline"))));
            QCOMPARE(rowIds(model), (QStringList{u"b"_s, u"c"_s}));
        }

        // Rows in another order, or a list that shares nothing with the rows, reset them.
        publish({c, b});
        QCOMPARE(rowIds(model), (QStringList{u"c"_s, u"b"_s}));
        QCOMPARE(resets.size(), 1);
        QVERIFY(selection.selectedRows().isEmpty());
        publish({user(u"d"_s), user(u"e"_s), user(u"f"_s)}); // a new d
        QCOMPARE(rowIds(model), (QStringList{u"d"_s, u"e"_s, u"f"_s}));
        QCOMPARE(resets.size(), 2);
        publish({});
        QCOMPARE(model.rowCount(), 0);
        publish({a});
        QCOMPARE(rowIds(model), QStringList{u"a"_s});
    }

    // Rows matched by an id: a list read again holds new objects for the same records, and the rows that stay
    // keep the selection and take the new objects.
    void matchesRowsById()
    {
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock);
        container.set(usersProvider, Users{user(u"1"_s), user(u"2"_s), user(u"3"_s)});
        UserTable model(userColumns());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.matchRowsBy([](const User &u) { return u.userId.toLongLong(); });
        model.bind(container, usersProvider);
        QItemSelectionModel selection(&model);
        selection.select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        const auto second = user(u"2"_s, u"cs"_s);
        container.set(usersProvider, Users{user(u"1"_s), second, user(u"4"_s)});
        QCOMPARE(rowIds(model), (QStringList{u"1"_s, u"2"_s, u"4"_s}));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(selection.selectedRows(), QModelIndexList{model.index(1, 0)});
        QCOMPARE(model.recordAt(1), second);
        QCOMPARE(model.index(1, 1).data().toString(), u"CS"_s);

        // Read again in another order, they reset as any list does.
        container.set(usersProvider, Users{user(u"4"_s), user(u"1"_s)});
        QCOMPARE(rowIds(model), (QStringList{u"4"_s, u"1"_s}));
        QCOMPARE(resets.size(), 1);
    }
};

QTEST_MAIN(TestRecordTableModel)
#include "tst_record_table_model.moc"
