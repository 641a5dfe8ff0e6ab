// Prints what scripts need to know of the window as shell assignments, so
// that they read it from the program instead of keeping copies that drift:
//   client_width=809 client_height=363
//   <control>_x=... <control>_y=...   the centre of each control
//   codes='AD|AE|...'                  every country code of the catalogue
#include "window/Layout.h"

#include "catalogue/Catalogue.h"

#include <iostream>

int main()
{
    std::cout << "client_width=" << window::kClientWidth << "\nclient_height=" << window::kClientHeight << '\n';
    for (const auto& control : window::kControls) {
        std::cout << control.name << "_x=" << control.left + control.width / 2 << '\n'
                  << control.name << "_y=" << control.top + control.height / 2 << '\n';
    }
    std::cout << "codes='";
    const char* separator = "";
    for (const auto entry : catalogue::entries()) {
        std::cout << separator << catalogue::countryCode(entry);
        separator = "|";
    }
    std::cout << "'\n";
    return std::cout ? 0 : 1;
}
