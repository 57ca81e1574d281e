// Preloaded into a program (LD_PRELOAD): the character type of the
// environment's locale fails to load as glibc fails a locale file that it
// found but could not map, reporting it missing (ENOENT). Every other call
// goes through to the C library.
#include <dlfcn.h>
#include <locale.h>

#include <cerrno>

extern "C" char* setlocale(int category, const char* locale) noexcept {
  using Setlocale = char* (*)(int, const char*);
  static const auto next = reinterpret_cast<Setlocale>(dlsym(RTLD_NEXT, "setlocale"));
  if (category == LC_CTYPE && locale != nullptr && *locale == '\0') {
    errno = ENOENT;
    return nullptr;
  }
  return next(category, locale);
}
