// Writes the viewer's compose table: the sequences of a system compose table that give
// a character typing brings into the program.
//   make_compose SYSTEM_TABLE OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/os/os.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_compose SYSTEM_TABLE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_compose: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream table;
    table << in.rdbuf();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << TrimComposeTable(table.str());
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_compose: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
