#include "LayerFixture.h"

#include "support/Bytes.h"
#include "window/Layout.h"

#include "platform/Platform.h"

#include <algorithm>
#include <functional>

namespace {

using window::ControlKind;
using window::Edit;
using window::ListBox;
using Strings = std::vector<std::string>;

class Announcements : public window_test::LayerFixture {
protected:
    void SetUp() override { open(); }
};

// What a screen reader is told after each user action, from a fresh window
// with AD and DE chosen; what the setup itself said is not counted.
TEST_F(Announcements, FollowTheUsersActionsWithTheirOutcome)
{
    const auto torrc = dir / "torrc";
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<void()> action;
        Strings said;
    };
    const auto paths = [&](std::string executable) {
        form->editChanged(Edit::Executable, std::move(executable));
        form->editChanged(Edit::Configuration, platform::utf8FromPath(torrc));
    };
    const Case cases[] = {
        {"check", [] {}, [&] { click(ListBox::Left, "NL = Netherlands"); }, {"NL = Netherlands checked"}},
        {"uncheck", [&] { click(ListBox::Left, "NL = Netherlands"); }, [&] { click(ListBox::Left, "NL = Netherlands"); },
            {"NL = Netherlands not checked"}},
        {"check on the right", [] {}, [&] { click(ListBox::Right, "DE = Germany"); }, {"DE = Germany checked"}},
        {"check set to what it is", [] {}, [&] { form->setChecked(ListBox::Left, 0, false); }, {}},
        {"move right", [&] { click(ListBox::Left, "NL = Netherlands"); }, [&] { form->RightButtonClick(); }, {"Nodes: 3"}},
        {"move right, nothing checked", [] {}, [&] { form->RightButtonClick(); }, {"Nodes: 2"}},
        {"move left", [&] { click(ListBox::Right, "AD = Andorra"); }, [&] { form->LeftButtonClick(); }, {"Nodes: 1"}},
        {"move left, nothing checked", [] {}, [&] { form->LeftButtonClick(); }, {"Nodes: 2"}},
        {"clear nodes", [] {}, [&] { form->NoneButtonClick(); }, {"Nodes: 0"}},
        {"start", [&] { paths("/opt/browser"); }, [&] { form->StartButtonClick(); }, {"Nodes: {AD},{DE}"}},
        // A failed Start shows its message box, which the screen reader reads.
        {"start without a path", [&] { paths(""); }, [&] { form->StartButtonClick(); }, {}},
        {"start, browser fails", [&] {
             paths("/opt/browser");
             shell->failure = platform::Failure{"no such program"};
         },
            [&] { form->StartButtonClick(); }, {}},
        {"filter, browse, clear log", [&] { view.fileAnswers = {"/opt/picked"}; },
            [&] {
                form->FilterEditTyping("ger");
                form->FilterEditKeyDown(window::TMainForm::kEnterKey);
                form->ExecutableButtonClick();
                form->LogButtonClick();
            },
            {}},
    };
    for (const auto& c : cases) {
        testing_support::writeBytes(torrc, "ExitNodes {US}\n");
        open();
        moveRight({"AD = Andorra", "DE = Germany"});
        shell->failure.reset();
        c.setup();
        view.announcements.clear();
        c.action();
        EXPECT_EQ(view.announcements, c.said) << c.name;
    }
}

TEST(Layout, NamesEveryControlThatTakesFocusAsItIsHeard)
{
    for (const auto& control : window::kControls) {
        SCOPED_TRACE(std::string(control.name));
        if (control.kind == ControlKind::Label) {
            // A label is read by its own text.
            EXPECT_TRUE(control.accessibleName.empty());
            continue;
        }
        EXPECT_FALSE(control.accessibleName.empty());
        if (control.kind == ControlKind::Edit) {
            EXPECT_EQ(control.accessibleName, control.text); // its prompt
        }
        if (!control.hint.empty()) {
            EXPECT_EQ(control.accessibleName, control.hint); // not ">" or "..."
        }
    }
}

TEST(Layout, TiesEachListAndTheLogToTheLabelAboveIt)
{
    struct Case {
        std::string_view control, label;
    };
    const Case cases[] = {{"LeftListBox", "SelectLabel"}, {"RightListBox", "NodesLabel"}, {"LogMemo", "LogLabel"}};
    const auto find = [](std::string_view name) -> const window::Control* {
        for (const auto& control : window::kControls) {
            if (control.name == name)
                return &control;
        }
        return nullptr;
    };
    for (const auto& control : window::kControls) {
        const bool tied = std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return c.control == control.name; });
        if (!tied) {
            EXPECT_TRUE(control.label.empty()) << control.name;
        }
    }
    for (const auto& c : cases) {
        const auto* control = find(c.control);
        ASSERT_NE(control, nullptr) << c.control;
        EXPECT_EQ(control->label, c.label);
        const auto* label = find(control->label);
        ASSERT_NE(label, nullptr) << control->label;
        EXPECT_EQ(label->kind, ControlKind::Label);
        // Right above it, starting where it starts, and before it in the
        // tab order, where the native window takes a name from.
        EXPECT_EQ(label->left, control->left) << c.control;
        EXPECT_LE(label->top + label->height, control->top) << c.control;
        EXPECT_LT(label->tab, control->tab) << c.control;
    }
}

} // namespace
