/* Loaded into pdatool (LD_PRELOAD) by its tests to make the last steps of
 * writing an output fail as a failing disk makes them fail: for a regular
 * file under the folder FAILING_SYNC_FOLDER names, fsync and fdatasync fail
 * with EIO when FAILING_SYNC_CALL is "fsync", and close closes the file but
 * reports EIO when it is "close". Every other call goes through unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int (*realFsync)(int);
static int (*realFdatasync)(int);
static int (*realClose)(int);

/* Before any thread can call them. */
__attribute__((constructor)) static void FindRealCalls(void)
{
    realFsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    realFdatasync = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    realClose = (int (*)(int))dlsym(RTLD_NEXT, "close");
}

static int FailsFor(int fd, const char* call)
{
    const char* folder = getenv("FAILING_SYNC_FOLDER");
    const char* failing = getenv("FAILING_SYNC_CALL");
    if (!folder || !failing || strcmp(failing, call) != 0) return 0;
    struct stat s;
    if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) return 0;
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return 0;
    target[length] = '\0';
    size_t prefix = strlen(folder);
    return strncmp(target, folder, prefix) == 0 && target[prefix] == '/';
}

__attribute__((visibility("default"))) int fsync(int fd)
{
    if (FailsFor(fd, "fsync")) {
        errno = EIO;
        return -1;
    }
    return realFsync(fd);
}

__attribute__((visibility("default"))) int fdatasync(int fd)
{
    if (FailsFor(fd, "fsync")) {
        errno = EIO;
        return -1;
    }
    return realFdatasync(fd);
}

__attribute__((visibility("default"))) int close(int fd)
{
    int fails = FailsFor(fd, "close");
    int result = realClose(fd);
    if (fails && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
