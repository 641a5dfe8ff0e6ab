#include "window/Layout.h"

#include <cstdio>

// Prints the window's client size and the middle of the control whose text
// is the argument, in the layout's own pixels, for scripts that click it:
// "WIDTH HEIGHT X Y".
int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    for (const auto& control : window::kControls) {
        if (control.text == argv[1]) {
            std::printf("%d %d %d %d\n", window::kClientWidth, window::kClientHeight,
                control.left + control.width / 2, control.top + control.height / 2);
            return 0;
        }
    }
    std::fprintf(stderr, "layout_point: no control reads \"%s\"\n", argv[1]);
    return 1;
}
