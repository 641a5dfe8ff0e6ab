#include "QtWindowFixture.h"

#include <QSignalSpy>

#include <algorithm>

namespace {

// What a user sees of the lists is asserted for both windows in the
// behaviour cases; here what Qt's item model tells its views.
class NodeLists : public QtWindowFixture {
protected:
    void SetUp() override { showWindow(); }
};

// The view repaints, and assistive tools learn of, only the rows it is told
// have changed: every cleared check must be among them, and nothing moves.
TEST_F(NodeLists, ClearedChecksAreAnnouncedToTheView)
{
    auto* catalogue = list("catalogue");
    const QStringList before = entries("catalogue");
    for (const char* button : {"addChecked", "clearChoice"}) {
        QStringList checked = {"AD = Andorra", "NL = Netherlands", "ZW = Zimbabwe"};
        for (const auto& entry : checked)
            clickCheck("catalogue", entry);
        QSignalSpy changes(catalogue->model(), &QAbstractItemModel::dataChanged);

        click(button);

        for (const auto& entry : checked) {
            const int row = rowOf("catalogue", entry);
            const bool announced = std::any_of(changes.begin(), changes.end(), [row](const QList<QVariant>& change) {
                const auto roles = change[2].value<QList<int>>();
                return change[0].toModelIndex().row() <= row && row <= change[1].toModelIndex().row()
                    && (roles.isEmpty() || roles.contains(Qt::CheckStateRole));
            });
            EXPECT_TRUE(announced) << button << ": " << entry.toStdString();
        }
        EXPECT_EQ(entries("catalogue"), before) << button;
    }
}

} // namespace
