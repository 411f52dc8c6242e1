// Writes the table of test plots as SVG and PNG files into a folder, to be
// checked by an XML parser and rsvg-convert and to be looked at.
// Usage: dravik3_plot_demo FOLDER
#include "plot_cases.h"
#include "png.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: dravik3_plot_demo FOLDER\n";
        return 2;
    }
    try {
        for (const plot_cases::Case& c : plot_cases::all_cases()) {
            const std::string base = std::string(argv[1]) + "/" + c.name;
            std::ofstream(base + ".svg", std::ios::binary) << c.svg;
            if (dravik3_tool::png_available())
                std::ofstream(base + ".png", std::ios::binary) << dravik3_tool::svg_to_png(c.svg);
            std::cout << base << ".svg\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "dravik3_plot_demo: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
