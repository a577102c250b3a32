// A viewer's start-up with a buffer file and a log, then a fault raised from inside the
// allocator while it holds its lock: "segv" raises SIGSEGV inside malloc, "double-free"
// frees a block twice, so that the C library aborts inside free. The allocator here
// wraps the C library's with a lock of its own that is not recursive, so a fatal path
// that allocates, frees or uses stdio hangs instead of ending.
//
//   fatal_probe MODE DIR
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shutdown.h"
#include "base/log.h"
#include "base/settings.h"
#include "store/rowstore.h"

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
}

static pthread_mutex_t allocatorLock = PTHREAD_MUTEX_INITIALIZER;
static volatile sig_atomic_t faultInMalloc;

extern "C" void *malloc(size_t size)
{
    pthread_mutex_lock(&allocatorLock);
    if (faultInMalloc)
        raise(SIGSEGV);
    void *block = __libc_malloc(size);
    pthread_mutex_unlock(&allocatorLock);
    return block;
}

extern "C" void *calloc(size_t count, size_t size)
{
    pthread_mutex_lock(&allocatorLock);
    void *block = __libc_calloc(count, size);
    pthread_mutex_unlock(&allocatorLock);
    return block;
}

extern "C" void *realloc(void *old, size_t size)
{
    pthread_mutex_lock(&allocatorLock);
    void *block = __libc_realloc(old, size);
    pthread_mutex_unlock(&allocatorLock);
    return block;
}

extern "C" void free(void *block)
{
    pthread_mutex_lock(&allocatorLock);
    __libc_free(block);
    pthread_mutex_unlock(&allocatorLock);
}

int main(int argc, char **argv)
{
    if (argc != 3 || chdir(argv[2]) != 0)
        return 2;
    InstallSignalHandlers();
    OpenLog();
    settings.bufferDirectory = std::string(".");
    if (InitBuf(STORE_FILE) != 0)
        return 3;
    int handle = AllocBuf(1000, STORE_FILE);
    static char data[1000];
    if (handle <= 0 || WriteBuf(handle, data, 0, sizeof data) != int(sizeof data))
        return 4;
    char *block = static_cast<char *>(std::malloc(64));
    std::strcpy(block, "in use");
    if (std::strcmp(argv[1], "segv") == 0) {
        faultInMalloc = 1;
        block = static_cast<char *>(std::malloc(64));
    } else if (std::strcmp(argv[1], "double-free") == 0) {
        std::free(block);
        std::free(block);
    }
    std::puts(block);
    return 5;                               // not reached: the fault ends the program
}
