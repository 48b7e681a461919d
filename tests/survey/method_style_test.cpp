// The methods' colours and lines, shared by the PNG plots and report.html:
// one of its own for every method, and only bresenham drawn as the one judged.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "method_style.h"
#include "methods.h"

TEST(MethodStyle, EveryMethodHasAColourOfItsOwnAndOnlyBresenhamStandsOut) {
  std::set<std::string> colours;
  for (const Method method : allMethods()) {
    const std::string name = methodName(method);
    const MethodStyle style = methodStyle(name);
    EXPECT_TRUE(colours.insert(style.colour).second) << name << " shares " << style.colour;
    EXPECT_EQ(style.judged, name == "bresenham") << name;
    EXPECT_EQ(style.dashed, name.rfind("yuv-", 0) == 0) << name;
  }
  EXPECT_EQ(colours.count(methodStyle("not-a-method").colour), 0u);
}
