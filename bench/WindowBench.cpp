// The window's heaviest commands on the offscreen window, each including the
// repaint it causes, to be read against one 60 Hz frame (16.7 ms).
#include "BenchFiles.h"

#include "ui/MainWindow.h"

#include "start/StartCommand.h"

#include <QApplication>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

// Makes the window in the scratch folder and returns it only once it is exposed, so that later
// commands have something to repaint.
std::unique_ptr<ui::MainWindow> makeForm()
{
    // A file request gets an empty answer and a message is dropped, so no dialog can stop the run.
    ui::Prompts prompts{[](QWidget*, const window::FileRequest&) { return QString(); },
        [](QWidget*, const QString&) {}};
    window::Services services;
    services.settingsFolder = bench::scratchFolder();
    services.shell = std::make_shared<start::SystemShell>();
    auto form = std::make_unique<ui::MainWindow>(std::move(services), prompts);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("the window was never exposed");
    return form;
}

// Sets each row through the model, as a change of its own, without simulated mouse clicks.
void checkAll(QAbstractItemView* list)
{
    auto* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
}

// Looks a widget up by its object name and type. The result is null where none matches, so the
// names used here must stay the same as the window's.
template <typename T>
T* child(ui::MainWindow& form, const char* name)
{
    return form.findChild<T*>(QString::fromLatin1(name));
}

// Times one button's command and the repaint it causes; `prepare` sets the
// window up before each click, untimed.
template <typename Prepare>
void timeClick(benchmark::State& state, const char* buttonName, Prepare prepare)
{
    // One window serves all iterations, so `prepare` must also undo what the previous click did.
    auto form = makeForm();
    auto* button = child<QPushButton>(*form, buttonName);
    for (auto _ : state) {
        state.PauseTiming();
        prepare(*form);
        // Handles the events `prepare` left behind, so that its repaint is not counted with the
        // click's.
        QApplication::processEvents();
        state.ResumeTiming();
        button->click();
        QApplication::processEvents();
    }
}

void chooseAll(ui::MainWindow& form)
{
    checkAll(child<QAbstractItemView>(form, "catalogue"));
    child<QPushButton>(form, "addChecked")->click();
}

void AddAllChecked(benchmark::State& state)
{
    // The previous pass left the countries chosen; clearing them gives each click the full list to
    // add again.
    timeClick(state, "addChecked", [](ui::MainWindow& form) {
        child<QPushButton>(form, "clearChoice")->click();
        checkAll(child<QAbstractItemView>(form, "catalogue"));
    });
}

void RemoveAllChecked(benchmark::State& state)
{
    // The previous click took the chosen entries away, so they are added again before being
    // checked.
    timeClick(state, "removeChecked", [](ui::MainWindow& form) {
        chooseAll(form);
        checkAll(child<QAbstractItemView>(form, "chosen"));
    });
}

void ClearChoice(benchmark::State& state)
{
    // Checks the catalogue again after the add, so that the clear also meets checked rows there.
    timeClick(state, "clearChoice", [](ui::MainWindow& form) {
        chooseAll(form);
        checkAll(child<QAbstractItemView>(form, "catalogue"));
    });
}

// A filter that matches nothing visits every entry: the longest search.
void FilterKeystrokeNoMatch(benchmark::State& state)
{
    auto form = makeForm();
    auto* filter = child<QLineEdit>(*form, "filter");
    for (auto _ : state) {
        state.PauseTiming();
        // Resets the text each time: the timed key then turns "xy" into "xyz".
        filter->setText(QStringLiteral("xy"));
        QApplication::processEvents();
        state.ResumeTiming();
        QTest::keyClick(filter, Qt::Key_Z);
        QApplication::processEvents();
    }
}

} // namespace

BENCHMARK(AddAllChecked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RemoveAllChecked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClearChoice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FilterKeystrokeNoMatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// A main of its own, because widgets need a living QApplication while the benchmarks run. The
// platform is set first, since the application object reads it while it is made.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
