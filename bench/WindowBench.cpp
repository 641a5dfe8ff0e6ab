// The window's heaviest commands on the offscreen window, each including the
// repaint it causes, to be read against one 60 Hz frame (16.7 ms).
#include "BenchFiles.h"

#include "ui/Main.h"

#include "torrc/StartCommand.h"

#include <QApplication>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<TMainForm> makeForm()
{
    Prompts prompts{[](QWidget*, const FileRequest&) { return QString(); }, [](QWidget*, const QString&) {}};
    auto form = std::make_unique<TMainForm>(bench::scratchFolder(), std::make_shared<torrc::SystemShell>(), prompts);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("the window was never exposed");
    return form;
}

void checkAll(QAbstractItemView* list)
{
    auto* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
}

template <typename T>
T* child(TMainForm& form, const char* name)
{
    return form.findChild<T*>(QString::fromLatin1(name));
}

// Times one button's command and the repaint it causes; `prepare` sets the
// window up before each click, untimed.
template <typename Prepare>
void timeClick(benchmark::State& state, const char* buttonName, Prepare prepare)
{
    auto form = makeForm();
    auto* button = child<QPushButton>(*form, buttonName);
    for (auto _ : state) {
        state.PauseTiming();
        prepare(*form);
        QApplication::processEvents();
        state.ResumeTiming();
        button->click();
        QApplication::processEvents();
    }
}

void chooseAll(TMainForm& form)
{
    checkAll(child<QAbstractItemView>(form, "LeftListBox"));
    child<QPushButton>(form, "RightButton")->click();
}

void MoveAllRight(benchmark::State& state)
{
    timeClick(state, "RightButton", [](TMainForm& form) {
        child<QPushButton>(form, "NoneButton")->click();
        checkAll(child<QAbstractItemView>(form, "LeftListBox"));
    });
}

void MoveAllLeft(benchmark::State& state)
{
    timeClick(state, "LeftButton", [](TMainForm& form) {
        chooseAll(form);
        checkAll(child<QAbstractItemView>(form, "RightListBox"));
    });
}

void ClearNodes(benchmark::State& state)
{
    timeClick(state, "NoneButton", [](TMainForm& form) {
        chooseAll(form);
        checkAll(child<QAbstractItemView>(form, "LeftListBox"));
    });
}

// A filter that matches nothing visits every entry: the longest search.
void FilterKeystrokeNoMatch(benchmark::State& state)
{
    auto form = makeForm();
    auto* filter = child<QLineEdit>(*form, "FilterEdit");
    for (auto _ : state) {
        state.PauseTiming();
        filter->setText(QStringLiteral("xy"));
        QApplication::processEvents();
        state.ResumeTiming();
        QTest::keyClick(filter, Qt::Key_Z);
        QApplication::processEvents();
    }
}

} // namespace

BENCHMARK(MoveAllRight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MoveAllLeft)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClearNodes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FilterKeystrokeNoMatch)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
