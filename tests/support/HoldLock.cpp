#include "platform/Platform.h"
#include "support/TorLock.h"

#include <chrono>
#include <exception>
#include <fstream>
#include <thread>

// Started by the tests as a Tor that runs from a data folder: holds the lock
// file named first, then leaves the file named second to say so, and waits
// to be ended. It ends by itself after a minute, should a test fail to.
int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    try {
        const testing_support::TorLock lock(platform::pathFromUtf8(argv[1]));
        // A plain stream, not the code the tests are about.
        std::ofstream signal(platform::pathFromUtf8(argv[2]));
        signal << "held";
        signal.close();
        if (!signal)
            return 1;
        std::this_thread::sleep_for(std::chrono::minutes(1));
        return 0;
    } catch (const std::exception&) {
        return 1;
    }
}
