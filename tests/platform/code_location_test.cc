/*
 * Checks that a CodeLocation cuts a module name to 260 characters and lowers an address outside
 * any module by 0x1000.
 */
#include "platform/code_location.h"

#include <gtest/gtest.h>

#include <string>

namespace a2t::platform {
namespace {

TEST(CodeLocation, KeepsAModuleNameOfUpTo260Characters) {
  // The lengths straddle the limit: 260 fits, 261 loses one character.
  for (const std::size_t length : {0u, 1u, 259u, 260u, 261u, 4000u}) {
    CodeLocation where;
    const std::string name(length, 'm');
    where.SetModuleName(name.c_str());
    EXPECT_EQ(std::string(where.module_name), name.substr(0, 260)) << length;
  }
}

TEST(CodeLocation, AnAddressOutsideAnyModuleIsShownLess0x1000AndZeroStaysZero) {
  CodeLocation where;
  where.SetOutsideAnyModule(reinterpret_cast<const void*>(std::uintptr_t{0x401234}));
  EXPECT_EQ(where.offset, 0x400234u);
  where.SetOutsideAnyModule(nullptr);
  // Subtracting from zero would wrap round.
  EXPECT_EQ(where.offset, 0u);
}

}  // namespace
}  // namespace a2t::platform
