// Turns the plain stories text (one line a record, a line "@" starting a story) into
// the stories file of fixed 71-byte records: byte 0 unused, then the line ended by a
// zero byte and zeros to the end of the record.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

constexpr int RECORD = 71;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_stories STORIES.TXT STORIES.RC\n");
        return 2;
    }
    FILE *in = std::fopen(argv[1], "rb");
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    std::string_view out = argv[2];
    std::string temporary = std::string(out) + ".part";
    FILE *target = std::fopen(temporary.c_str(), "wb");
    if (!target) {
        std::perror(temporary.c_str());
        std::fclose(in);
        return 1;
    }
    char line[4096];
    int number = 0, status = 0;
    while (status == 0 && std::fgets(line, sizeof line, in)) {
        number++;
        line[std::strcspn(line, "\r\n")] = 0;
        size_t length = std::strlen(line);
        if (length > RECORD - 2) {
            std::fprintf(stderr, "%s:%d: line longer than %d characters\n", argv[1], number,
                         RECORD - 2);
            status = 1;
            break;
        }
        unsigned char record[RECORD] = {};
        std::memcpy(record + 1, line, length);
        if (std::fwrite(record, RECORD, 1, target) != 1)
            status = 1;
    }
    if (std::ferror(in))
        status = 1;
    std::fclose(in);
    if (std::fclose(target) != 0)
        status = 1;
    if (status == 0 && std::rename(temporary.c_str(), argv[2]) != 0) {
        std::perror(argv[2]);
        status = 1;
    }
    if (status != 0)
        std::remove(temporary.c_str());
    return status;
}
