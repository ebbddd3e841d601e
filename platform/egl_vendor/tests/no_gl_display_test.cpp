// The vendor as programs meet it: through the system's EGL dispatch library,
// which is told to load this vendor alone.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

namespace {

// Before the dispatch library's first call, which reads the list once.
const bool vendor_named = [] {
  // The final 1 overwrites any vendor list inherited from the caller's environment, so the tests
  // meet this vendor whatever the system has installed.
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", QUILLANE_TEST_EGL_VENDOR_DESCRIPTION, 1);
  return true;
}();

bool has_word(const char* list, const char* word) {
  if (!list) return false;
  // Spaces around both list and word make the match whole-word: "EGL_EXT_platform" is not found in
  // a list that only holds "EGL_EXT_platform_base".
  std::string padded = std::string(" ") + list + " ";
  return padded.find(std::string(" ") + word + " ") != std::string::npos;
}

// Gives the handle only; a test must still call eglInitialize before the display answers queries.
EGLDisplay surfaceless() {
  return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

TEST(NoGlDisplay, OpensOnlyTheSurfacelessDisplayAndInitialisesIt) {
  ASSERT_TRUE(vendor_named);
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  EXPECT_TRUE(has_word(client, "EGL_MESA_platform_surfaceless")) << client;
  EXPECT_TRUE(has_word(client, "EGL_EXT_platform_base")) << client;

  EGLDisplay display = surfaceless();
  ASSERT_NE(display, EGL_NO_DISPLAY);
  auto by_extension =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  ASSERT_NE(by_extension, nullptr);
  // The vendor hands out the address of its single display object, so both entry points must give
  // the same handle.
  EXPECT_EQ(by_extension(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr), display);
  // No other platform, and no default display: nothing here draws to one.
  EXPECT_EQ(eglGetDisplay(EGL_DEFAULT_DISPLAY), EGL_NO_DISPLAY);
  EXPECT_EQ(eglGetPlatformDisplay(EGL_PLATFORM_GBM_MESA, EGL_DEFAULT_DISPLAY, nullptr), EGL_NO_DISPLAY);
  // The vendor accepts a null or empty attribute list only: a first element other than EGL_NONE is
  // refused, whatever it names.
  const EGLAttrib unknown[] = {EGL_WIDTH, 1, EGL_NONE};
  EXPECT_EQ(eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, unknown), EGL_NO_DISPLAY);

  EGLint configs = -1;
  // The initialised flag belongs to the one display that all tests in this process share. This
  // step needs it clear, so a test that initialises the display must terminate it before ending.
  EXPECT_EQ(eglQueryString(display, EGL_VENDOR), nullptr);
  EXPECT_EQ(eglGetError(), EGL_NOT_INITIALIZED);
  EXPECT_EQ(eglGetConfigs(display, nullptr, 0, &configs), EGL_FALSE);
  EXPECT_EQ(eglGetError(), EGL_NOT_INITIALIZED);

  EGLint major = 0, minor = 0;
  ASSERT_EQ(eglInitialize(display, &major, &minor), EGL_TRUE);
  EXPECT_EQ((std::pair{major, minor}), (std::pair{1, 4}));
  EXPECT_STREQ(eglQueryString(display, EGL_VERSION), "1.4");
  EXPECT_STREQ(eglQueryString(display, EGL_EXTENSIONS), "");
  EXPECT_STREQ(eglQueryString(display, EGL_CLIENT_APIS), "OpenGL_ES");
  // EGL_WIDTH is a real EGL name but not one of a string, so the query reaches the vendor's
  // default case.
  EXPECT_EQ(eglQueryString(display, EGL_WIDTH), nullptr);
  EXPECT_EQ(eglGetError(), EGL_BAD_PARAMETER);

  // Terminated, it answers as before initialisation, and initialises again.
  EXPECT_EQ(eglTerminate(display), EGL_TRUE);
  EXPECT_EQ(eglQueryString(display, EGL_VERSION), nullptr);
  EXPECT_EQ(eglGetError(), EGL_NOT_INITIALIZED);
  // Null version pointers are allowed; the vendor skips writing through them.
  EXPECT_EQ(eglInitialize(display, nullptr, nullptr), EGL_TRUE);
  EXPECT_EQ(eglTerminate(display), EGL_TRUE);
}

TEST(NoGlDisplay, HasNoConfigsAndRefusesEveryContextAndSurface) {
  ASSERT_TRUE(vendor_named);
  EGLDisplay display = surfaceless();
  ASSERT_EQ(eglInitialize(display, nullptr, nullptr), EGL_TRUE);

  // Starting from -1 shows that the 0 was written by the call and not left over.
  EGLint count = -1;
  EXPECT_EQ(eglGetConfigs(display, nullptr, 0, &count), EGL_TRUE);
  EXPECT_EQ(count, 0);
  const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  count = -1;
  EXPECT_EQ(eglChooseConfig(display, wanted, &config, 1, &count), EGL_TRUE);
  EXPECT_EQ(count, 0);
  // The count is the only result the vendor can give, so a null pointer for it is an error even
  // though the display is initialised.
  EXPECT_EQ(eglChooseConfig(display, wanted, &config, 1, nullptr), EGL_FALSE);
  EXPECT_EQ(eglGetError(), EGL_BAD_PARAMETER);

  // The vendor's function table has no eglBindAPI: the dispatch library answers it from
  // get_supports_api, which accepts OpenGL ES alone.
  EXPECT_EQ(eglBindAPI(EGL_OPENGL_ES_API), EGL_TRUE);
  EXPECT_EQ(eglBindAPI(EGL_OPENGL_API), EGL_FALSE);
  EXPECT_EQ(eglBindAPI(EGL_OPENGL_ES_API), EGL_TRUE);

  const EGLint gles2[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  // `config` is still null, as no call above had one to store. The vendor would refuse any other
  // value with the same error, since it never looks at the handle.
  EXPECT_EQ(eglCreateContext(display, config, EGL_NO_CONTEXT, gles2), EGL_NO_CONTEXT);
  EXPECT_EQ(eglGetError(), EGL_BAD_CONFIG);
  const EGLint size[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
  EXPECT_EQ(eglCreatePbufferSurface(display, config, size), EGL_NO_SURFACE);
  EXPECT_EQ(eglGetError(), EGL_BAD_CONFIG);
  EGLint value = 0;
  EXPECT_EQ(eglGetConfigAttrib(display, config, EGL_RED_SIZE, &value), EGL_FALSE);
  EXPECT_EQ(eglGetError(), EGL_BAD_CONFIG);

  // Releasing works, for nothing is current; nothing can be made current.
  EXPECT_EQ(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT), EGL_TRUE);
  // Its address serves as a context handle that is not null and that no vendor made, which takes
  // make_current past its release and EGL_BAD_MATCH branches.
  int not_a_context = 0;
  EXPECT_EQ(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(&not_a_context)),
            EGL_FALSE);
  EXPECT_EQ(eglGetError(), EGL_BAD_CONTEXT);
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  EXPECT_EQ(eglSwapInterval(display, 1), EGL_FALSE);
  EXPECT_EQ(eglGetError(), EGL_BAD_CONTEXT);
  // Reading the error resets it: the call above took EGL_BAD_CONTEXT, so this one finds
  // EGL_SUCCESS.
  EXPECT_EQ(eglGetError(), EGL_SUCCESS) << "an error is reported once";
  EXPECT_EQ(eglTerminate(display), EGL_TRUE);
}

}  // namespace
