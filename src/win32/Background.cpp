/*
 * Carries a heap-allocated Job to a pool thread and back to the window's thread, with one owner at
 * a time. run() owns it until the pool accepts it, then runJob(), then the posted message, whose
 * lParam finish() or dropPending() turns back into the pointer and frees.
 */
#include "win32/Background.h"

#include <memory>
#include <system_error>

namespace win32::background {
namespace {

struct Job {
    HWND window;
    std::function<void()> work, done;
};

VOID CALLBACK runJob(PTP_CALLBACK_INSTANCE, PVOID context)
{
    std::unique_ptr<Job> job(static_cast<Job*>(context));
    job->work();
    // A window already gone takes no message: its job ends here.
    if (::PostMessageW(job->window, kDoneMessage, 0, reinterpret_cast<LPARAM>(job.get())))
        job.release();
}

} // namespace

void run(HWND window, std::function<void()> work, std::function<void()> done)
{
    auto job = std::make_unique<Job>(Job{window, std::move(work), std::move(done)});
    if (!window || !::TrySubmitThreadpoolCallback(runJob, job.get(), nullptr))
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "cannot start work");
    // The callback may already have run and freed the job, so nothing may use the pointer after
    // this.
    job.release();
}

void finish(LPARAM carried)
{
    const std::unique_ptr<Job> job(reinterpret_cast<Job*>(carried));
    job->done();
}

void dropPending(HWND window)
{
    MSG message = {};
    while (::PeekMessageW(&message, window, kDoneMessage, kDoneMessage, PM_REMOVE))
        delete reinterpret_cast<Job*>(message.lParam);
}

} // namespace win32::background
