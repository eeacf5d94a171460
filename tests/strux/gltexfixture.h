// The set-up of the GL texture and texture cache tests: a scratch folder as the working directory and search
// path, the context-free GL stand-in, the driver's flags and the r_ variables at their defaults, empty tables.
#pragma once

#include "cache1d.h"
#include "capture.h"
#include "glfake.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glstate.h"
#include "gltexture.h"
#include "hightile.h"
#include "texcache.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

class GlTextureTest : public ::testing::Test
{
  protected:
    std::string folder;
    char home[PATH_MAX] = {};

    void SetUp() override
    {
        char templ[] = "/tmp/thornvel-gltex-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        for (GroupHandle h = 0; h < GROUP_MAX_HANDLES; h++)
            groupFileClose(h);
        searchPathClear();
        ASSERT_EQ(searchPathAdd(folder.c_str(), 0), 0);
        glfake::install();
        // The renderer's bind cache may remember a name of an earlier test's stand-in.
        glpoly_setActiveTexture(GL_TEXTURE0);
        glpoly_bindTexture(GL_TEXTURE_2D, 0);
        // The capabilities and settings set here go back as they were: later tests assume a fresh process's.
        keep(glinfo);
        keep(r_texcache);
        keep(r_texcompr);
        keep(r_memcache);
        keep(r_downsize);
        keep(r_texturemaxsize);
        keep(r_texturemiplevel);
        keep(r_texfilter);
        keep(r_hightile);
        keep(r_npotwallmode);
        keep(r_usetileshades);
        keep(r_anisotropy);
        glinfo.textureCompression = 1;
        glinfo.npot = 1;
        glinfo.bgra = 1;
        glinfo.clampToEdge = 1;
        glinfo.maxAnisotropy = 1.0f;
        r_texcache = 2;
        r_texcompr = 1;
        r_memcache = 1;
        r_downsize = 0;
        r_texturemaxsize = 0;
        r_texturemiplevel = 0;
        r_texfilter = 5;
        r_hightile = 1;
        r_npotwallmode = 2;
        r_usetileshades = 0;
        r_anisotropy = 0;
        renderMode = 3;
        snprintf(texcacheFileName, sizeof texcacheFileName, "textures");
        glpoly_freeTextureRecords(0);
        hightile_resetAll();
        texcache_closeCache();
    }
    void TearDown() override
    {
        texcache_closeCache();
        glpoly_freeTextureRecords(0);
        hightile_resetAll();
        searchPathClear();
        renderMode = 0;
        for (auto r = restores.rbegin(); r != restores.rend(); ++r)
            (*r)();
        restores.clear();
        ASSERT_EQ(chdir(home), 0);
        const std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    std::vector<std::function<void()>> restores;
    template <class T> void keep(T &v)
    {
        const T old = v;
        restores.push_back([&v, old] { v = old; });
    }
    // The renderer start's cache steps.
    static void restartCache()
    {
        texcache_closeCache();
        texcache_readIndex();
        texcache_openCache();
        texcache_loadMemcache();
        texcache_checkGarbage();
    }
    std::string path(const std::string &name) const { return folder + "/" + name; }
    std::string readText(const std::string &name) const
    {
        std::string out;
        if (FILE *f = fopen(path(name).c_str(), "rb"))
        {
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
                out.append(buffer, n);
            fclose(f);
        }
        return out;
    }
    void writeText(const std::string &name, const std::string &text) const
    {
        FILE *f = fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
};
