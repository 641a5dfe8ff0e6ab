/*
 * Sets up a layer on a temporary folder with a FakeView and a recording shell, and offers the
 * steps a user takes as helpers. Rows are found by the text of their entry, so tests need no row
 * numbers. open has to run before any other helper, since they all work on the form it creates.
 */
#include "LayerFixture.h"

namespace window_test {

using window::List;

window::Services LayerFixture::services() const
{
    window::Services with;
    with.settingsFolder = dir.path();
    with.shell = shell;
    with.executableBrowse = {"/browse/Browser", "browser-name"};
    with.configurationBrowse = {"/browse/Tor", "torrc"};
    with.torBrowserPlaces.emplace(); // never this machine's own
    return with;
}

window::MainForm& LayerFixture::open(window::Services with)
{
    // Destroys the old layer before the new one is built; the assignment below alone would have
    // both alive for a moment on the same view.
    form.reset();
    form = std::make_unique<window::MainForm>(view, std::move(with));
    // The order matters: drawAll reads the layer through this pointer, and the reports made during
    // open need rows already on the screen, or checksChanged would count them as out of range.
    view.form = form.get();
    view.drawAll();
    form->open();
    return *form;
}

window::MainForm& LayerFixture::reopen()
{
    // Needs a form from an earlier open. The folder and the shell are the fixture's own, so the
    // new layer gets the same ones.
    form->close();
    return open();
}

void LayerFixture::click(List list, std::string_view entry)
{
    for (std::size_t row = 0; row < form->count(list); ++row) {
        if (form->entry(list, row) == entry) {
            form->setChecked(list, row, !form->checked(list, row));
            return;
        }
    }
    // The test is marked as failed but goes on, with no check turned over.
    ADD_FAILURE() << "no entry " << entry;
}

void LayerFixture::type(window::Field field, const std::string& text)
{
    view.typed(field, text);
    if (field == window::Field::Filter)
        form->filterTyped(text);
    else
        form->pathEdited(field, text);
}

void LayerFixture::addToChosen(const std::vector<std::string>& chosen)
{
    // A click turns a check over, so an entry already checked in the catalogue would be cleared
    // here and not added.
    for (const auto& entry : chosen)
        click(List::Catalogue, entry);
    form->addChecked();
}

std::vector<std::string> LayerFixture::entries(List list) const
{
    std::vector<std::string> texts;
    for (std::size_t row = 0; row < form->count(list); ++row)
        texts.emplace_back(form->entry(list, row));
    return texts;
}

std::vector<std::string> LayerFixture::checkedEntries(List list) const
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
    const auto row = form->catalogueSelection();
    return row ? std::string(form->entry(List::Catalogue, *row)) : "none";
}

testing::AssertionResult LayerFixture::viewShowsTheLayer() const
{
    const auto stale = view.staleParts();
    if (stale.empty())
        return testing::AssertionSuccess();
    // Gathers every difference into one failure, so a single run shows them all.
    auto failure = testing::AssertionFailure();
    for (const auto& part : stale)
        failure << part << "; ";
    return failure;
}

} // namespace window_test
