/*
 * Flips, counts, sets and prints the marks held in the image table, walking only its first count
 * entries, so nothing here needs updating when entries move.
 */
#include "store/marks.h"

#include <cstring>

#include "store/images.h"

bool ToggleMark(int index)
{
    ImageTable &t = imageTable;
    if (index < 0 || index >= t.count)
        return false;
    t.marked[index] = !t.marked[index];
    return t.marked[index];
}

int MarkedCount()
{
    int n = 0;
    for (int i = 0; i < imageTable.count; i++)
        n += imageTable.marked[i];
    return n;
}

void MarkAll()
{
    for (int i = 0; i < imageTable.count; i++)
        imageTable.marked[i] = true;
}

void WriteMarkedNames(FILE *out, char separator)
{
    for (int i = 0; i < imageTable.count; i++)
        if (imageTable.marked[i] && imageTable.names[i]) {
            // Written by length and without formatting, so a newline or percent sign in a name
            // comes out unchanged.
            std::fwrite(imageTable.names[i], 1, std::strlen(imageTable.names[i]), out);
            std::fputc(separator, out);
        }
    std::fflush(out);
}
