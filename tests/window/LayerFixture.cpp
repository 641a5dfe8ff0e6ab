#include "LayerFixture.h"

namespace window_test {

using window::ListBox;

window::Services LayerFixture::services() const
{
    return {dir.path(), shell, {}, {"/browse/Browser", "browser-name"}, {"/browse/Tor", "torrc"}};
}

window::TMainForm& LayerFixture::open(window::Services with)
{
    form.reset();
    form = std::make_unique<window::TMainForm>(view, std::move(with));
    view.form = form.get();
    form->FormCreate();
    return *form;
}

window::TMainForm& LayerFixture::reopen()
{
    form->FormClose();
    return open();
}

void LayerFixture::click(ListBox list, std::string_view entry)
{
    for (std::size_t row = 0; row < form->count(list); ++row) {
        if (form->entry(list, row) == entry) {
            form->setChecked(list, row, !form->checked(list, row));
            return;
        }
    }
    ADD_FAILURE() << "no entry " << entry;
}

void LayerFixture::moveRight(const std::vector<std::string>& chosen)
{
    for (const auto& entry : chosen)
        click(ListBox::Left, entry);
    form->RightButtonClick();
}

std::vector<std::string> LayerFixture::entries(ListBox list) const
{
    std::vector<std::string> texts;
    for (std::size_t row = 0; row < form->count(list); ++row)
        texts.emplace_back(form->entry(list, row));
    return texts;
}

std::vector<std::string> LayerFixture::checkedEntries(ListBox list) const
{
    std::vector<std::string> texts;
    for (std::size_t row = 0; row < form->count(list); ++row) {
        if (form->checked(list, row))
            texts.emplace_back(form->entry(list, row));
    }
    return texts;
}

std::string LayerFixture::selected() const
{
    const auto row = form->leftSelection();
    return row ? std::string(form->entry(ListBox::Left, *row)) : "none";
}

} // namespace window_test
