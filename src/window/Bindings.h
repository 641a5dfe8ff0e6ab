#pragma once

#include "window/Layout.h"
#include "window/MainForm.h"
#include "window/View.h"

#include <optional>
#include <string_view>

// What the controls of the layout table are to the form, for every view: the
// handler a button runs, the control that shows a field, list or summary,
// and what a label tells of the control it labels.
namespace window {

using Handler = void (MainForm::*)();

// The handler of each button, by the button's id; none for other controls.
constexpr Handler clickHandler(ControlId id)
{
    switch (id) {
    case ControlId::AddChecked: return &MainForm::addChecked;
    case ControlId::RemoveChecked: return &MainForm::removeChecked;
    case ControlId::ClearChoice: return &MainForm::clearChoice;
    case ControlId::ClearLog: return &MainForm::clearLog;
    case ControlId::BrowseExecutable: return &MainForm::browseExecutable;
    case ControlId::BrowseConfiguration: return &MainForm::browseConfiguration;
    case ControlId::Start: return &MainForm::start;
    default: return nullptr;
    }
}

constexpr ControlId fieldControl(Field field)
{
    switch (field) {
    case Field::Filter: return ControlId::Filter;
    case Field::Executable: return ControlId::Executable;
    case Field::Configuration: return ControlId::Configuration;
    }
    return ControlId::Filter;
}

// The field an edit holds, if the control is one.
constexpr std::optional<Field> fieldOf(ControlId id)
{
    for (const Field field : {Field::Filter, Field::Executable, Field::Configuration}) {
        if (fieldControl(field) == id)
            return field;
    }
    return std::nullopt;
}

constexpr ControlId listControl(List list)
{
    return list == List::Catalogue ? ControlId::Catalogue : ControlId::Chosen;
}

constexpr ControlId summaryControl(Summary summary)
{
    return summary == Summary::Checked ? ControlId::CheckedSummary : ControlId::ChosenCount;
}

// The control whose label this is, if any.
constexpr std::optional<ControlId> labelledBy(ControlId label)
{
    for (const auto& entry : kControls) {
        if (entry.label == label)
            return entry.id;
    }
    return std::nullopt;
}

// A label's text follows the state, so it describes the control it labels
// rather than naming it, unless it only repeats the control's name.
constexpr bool labelDescribes(const Control& labelled, std::string_view labelText)
{
    return labelText != labelled.accessibleName;
}

} // namespace window
