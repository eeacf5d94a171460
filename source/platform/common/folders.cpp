// The user's and the machine's folders, found the XDG way, and the folder of the program's resources.
#include "baselayer.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

// ---- folders ---------------------------------------------------------------------------

namespace
{

char *copyText(const char *text)
{
    return text ? strdup(text) : nullptr;
}

char *joinPath(const char *base, const char *tail)
{
    size_t n = strlen(base) + strlen(tail) + 2;
    char *p = (char *)malloc(n);
    if (p)
        snprintf(p, n, "%s/%s", base, tail);
    return p;
}

// An XDG variable counts only when it holds an absolute path.
const char *xdgValue(const char *name)
{
    const char *v = getenv(name);
    return v && v[0] == '/' ? v : nullptr;
}

// The first absolute entry of a colon-separated XDG list, or the fallback.
char *xdgFirstOfList(const char *name, const char *fallback)
{
    const char *v = getenv(name);
    if (v)
    {
        const char *p = v;
        while (*p)
        {
            const char *end = strchr(p, ':');
            size_t len = end ? (size_t)(end - p) : strlen(p);
            if (len > 0 && p[0] == '/')
                return strndup(p, len);
            if (!end)
                break;
            p = end + 1;
        }
    }
    return copyText(fallback);
}

char *userXdgFolder(const char *variable, const char *underHome)
{
    if (const char *v = xdgValue(variable))
        return copyText(v);
    char *home = sysHomeDirectory();
    if (!home)
        return nullptr;
    char *p = joinPath(home, underHome);
    free(home);
    return p;
}

} // namespace

char *sysHomeDirectory(void)
{
    const char *home = getenv("HOME");
    if (home && *home)
        return copyText(home);
    if (struct passwd *pw = getpwuid(getuid()))
        if (pw->pw_dir && *pw->pw_dir)
            return copyText(pw->pw_dir);
    return nullptr;
}

// Applications live in the data folders, application support in the configuration folders.
char *sysApplicationsDirectory(int user)
{
    if (user)
        return userXdgFolder("XDG_DATA_HOME", ".local/share");
    return xdgFirstOfList("XDG_DATA_DIRS", "/usr/local/share");
}

char *sysApplicationSupportDirectory(int user)
{
    if (user)
        return userXdgFolder("XDG_CONFIG_HOME", ".config");
    return xdgFirstOfList("XDG_CONFIG_DIRS", "/etc/xdg");
}

// The program's resources lie beside the executable.
char *sysBundleResourcesDirectory(void)
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return nullptr;
    path[n] = 0;
    char *slash = strrchr(path, '/');
    if (!slash)
        return nullptr;
    if (slash == path)
        slash[1] = 0;
    else
        *slash = 0;
    return copyText(path);
}
