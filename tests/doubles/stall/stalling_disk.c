// A disk that stalls on demand: a FUSE file system passing everything through
// to a real folder, whose writes (write, fsync, fallocate) wait while
// a control file exists, as a disk that stopped answering makes them wait.
// Everything else answers at once, closing a file too as on a local disk,
// so that the stalled writer alone is held.
// A writer that is killed (its program ending) is let go with EINTR, as most
// stalled disks let a killed writer go: a disk that held even those would
// keep any program from ending.
//
//     varnok_stalling_disk FOLDER MOUNTPOINT CONTROL_FILE
//
// Runs in the foreground until unmounted; each request on a thread of its
// own, so that a held write holds nothing else.
#define FUSE_USE_VERSION 35
#define _GNU_SOURCE

#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

static const char* backing;
static const char* control;

// The path in the real folder; fuse's paths start with '/'.
static void real(char out[PATH_MAX], const char* path)
{
    snprintf(out, PATH_MAX, "%s%s", backing, path);
}

// 0, or -EINTR for a writer that was killed meanwhile.
static int waitWhileStalled(void)
{
    while (access(control, F_OK) == 0) {
        if (fuse_interrupted())
            return -EINTR;
        usleep(10000);
    }
    return 0;
}

static int result(int value)
{
    return value < 0 ? -errno : value;
}

static void* init(struct fuse_conn_info* conn, struct fuse_config* config)
{
    (void)conn;
    config->use_ino = 1;
    // Every write reaches us as it is made: none waits in a cache of the
    // kernel's that would hide the stall.
    config->direct_io = 1;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    // A killed writer's request is passed on as SIGUSR1 to the thread that
    // serves it (see main), and fuse_interrupted() says so.
    config->intr = 1;
    return NULL;
}

static int getattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    if (fi)
        return result(fstat((int)fi->fh, st));
    char p[PATH_MAX];
    real(p, path);
    return result(lstat(p, st));
}

static int readdirectory(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                         enum fuse_readdir_flags flags)
{
    (void)offset, (void)fi, (void)flags;
    char p[PATH_MAX];
    real(p, path);
    DIR* dir = opendir(p);
    if (!dir)
        return -errno;
    for (struct dirent* entry; (entry = readdir(dir));) {
        struct stat st = {.st_ino = entry->d_ino, .st_mode = (mode_t)(entry->d_type << 12)};
        if (fill(buf, entry->d_name, &st, 0, 0))
            break;
    }
    closedir(dir);
    return 0;
}

static int openfile(const char* path, struct fuse_file_info* fi)
{
    char p[PATH_MAX];
    real(p, path);
    const int fd = open(p, fi->flags);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int create(const char* path, mode_t mode, struct fuse_file_info* fi)
{
    char p[PATH_MAX];
    real(p, path);
    const int fd = open(p, fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int readfile(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    (void)path;
    return result((int)pread((int)fi->fh, buf, size, offset));
}

static int writefile(const char* path, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    (void)path;
    const int stalled = waitWhileStalled();
    return stalled ? stalled : result((int)pwrite((int)fi->fh, buf, size, offset));
}

static int fsyncfile(const char* path, int dataOnly, struct fuse_file_info* fi)
{
    (void)path;
    const int stalled = waitWhileStalled();
    return stalled ? stalled : result(dataOnly ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

static int allocate(const char* path, int mode, off_t offset, off_t length, struct fuse_file_info* fi)
{
    (void)path;
    if (mode)
        return -EOPNOTSUPP;
    const int stalled = waitWhileStalled();
    return stalled ? stalled : -posix_fallocate((int)fi->fh, offset, length);
}

static int release(const char* path, struct fuse_file_info* fi)
{
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int truncatefile(const char* path, off_t size, struct fuse_file_info* fi)
{
    if (fi)
        return result(ftruncate((int)fi->fh, size));
    char p[PATH_MAX];
    real(p, path);
    return result(truncate(p, size));
}

static int unlinkfile(const char* path)
{
    char p[PATH_MAX];
    real(p, path);
    return result(unlink(p));
}

static int makedir(const char* path, mode_t mode)
{
    char p[PATH_MAX];
    real(p, path);
    return result(mkdir(p, mode));
}

static int removedir(const char* path)
{
    char p[PATH_MAX];
    real(p, path);
    return result(rmdir(p));
}

static int renamefile(const char* from, const char* to, unsigned int flags)
{
    if (flags)
        return -EINVAL;
    char a[PATH_MAX];
    char b[PATH_MAX];
    real(a, from);
    real(b, to);
    return result(rename(a, b));
}

static int changemode(const char* path, mode_t mode, struct fuse_file_info* fi)
{
    (void)fi;
    char p[PATH_MAX];
    real(p, path);
    return result(chmod(p, mode));
}

static int changetimes(const char* path, const struct timespec times[2], struct fuse_file_info* fi)
{
    (void)fi;
    char p[PATH_MAX];
    real(p, path);
    return result(utimensat(AT_FDCWD, p, times, AT_SYMLINK_NOFOLLOW));
}

static int accessfile(const char* path, int mask)
{
    char p[PATH_MAX];
    real(p, path);
    return result(access(p, mask));
}

static int statistics(const char* path, struct statvfs* st)
{
    (void)path;
    return result(statvfs(backing, st));
}

static const struct fuse_operations operations = {
    .init = init,
    .getattr = getattr,
    .readdir = readdirectory,
    .open = openfile,
    .create = create,
    .read = readfile,
    .write = writefile,
    .fsync = fsyncfile,
    .fallocate = allocate,
    .release = release,
    .truncate = truncatefile,
    .unlink = unlinkfile,
    .mkdir = makedir,
    .rmdir = removedir,
    .rename = renamefile,
    .chmod = changemode,
    .utimens = changetimes,
    .access = accessfile,
    .statfs = statistics,
};

static void ignoreSignal(int signal)
{
    (void)signal;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s FOLDER MOUNTPOINT CONTROL_FILE\n", argv[0]);
        return 2;
    }
    static char folder[PATH_MAX];
    static char file[PATH_MAX];
    if (!realpath(argv[1], folder)) {
        perror(argv[1]);
        return 2;
    }
    backing = folder;
    snprintf(file, sizeof file, "%s", argv[3]);  // it may not exist yet
    control = file;
    // The interrupting signal must not end the file system: it only wakes.
    struct sigaction wake = {0};
    wake.sa_handler = ignoreSignal;
    sigaction(SIGUSR1, &wake, NULL);
    char* arguments[] = {argv[0], "-f", "-o", "default_permissions,allow_other,fsname=varnok-stall", argv[2], NULL};
    return fuse_main(5, arguments, &operations, NULL);
}
