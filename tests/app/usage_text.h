// The usage text as the program must print it, for the program path given.
#pragma once
#include <string>

// Builds the complete expected usage message as one string, so a test can compare the output with
// it exactly. The given program path goes in unchanged on the line after "Usage:", with the option
// summary following it directly. Tabs, spaces and the closing blank line all count in such a
// comparison.
inline std::string UsageBody(const std::string &program)
{
    // Adjacent literals are joined first; the + with the std::string then makes the whole
    // expression a std::string.
    return "\t\tLumorama Version 1.0, A SuperVGA GIF viewer\n"
           "\nUsage:\n" +
           program +
           " [-mRESOLUTION] [-c] [-q] [-s] [-dSECS] GIF_file(s)\n\n"
           "\t    Option -m sets the start up video resolution\n"
           "\t        RESOLUTION is X by Y, example: 320x200\n"
           "\t        640x400, 640x480, 800x600 or 1024x768\n"
           "\t         (or  0, 1, 2, 3 and 4 respectively)\n"
           "\t    Option -c stops the compression of the colour table\n"
           "\t    Option -q does a quick start up\n"
           "\t    Option -s does a quick start up into a slide show\n"
           "\t    Option -d sets the delay in seconds for a slide show\n\n"
           "\t        SECS is delay value in seconds example: 5\n"
           "\t    multiple GIF file names with wildcards are accepted\n\n"
           "\t    Option -r walks folders with their subfolders\n"
           "\t    Option -i reads more names from standard input, one a line\n"
           "\t    Option -o prints the marked names (key x) at the end\n"
           "\t    Option -z separates the names of -i and -o by NUL bytes,\n"
           "\t        and those of the key handler's input\n\n";
}
