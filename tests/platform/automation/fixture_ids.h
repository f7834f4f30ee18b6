#pragma once
// Identities of the test server module (fixture_server.cpp), shared with the tests.
#include "platform/automation/guid.h"

namespace fixture {

inline constexpr quarn::automation::CLSID kClsid =
    quarn::automation::MakeGuid("{2D4F6A8C-1E3B-4D5F-8A7C-9B0D1F2E3A4C}");
inline constexpr quarn::automation::GUID kLibId = quarn::automation::MakeGuid("{7E9A1C3E-5B7D-4F91-A3C5-E7092B4D6F81}");
inline constexpr quarn::automation::IID kIid = quarn::automation::MakeGuid("{C1E3A5B7-9D0F-4213-8546-7A9BCDEF0123}");
inline constexpr const char kProgId[] = "QuarnTest.Fixture.1";

// Dispatch ids.
enum : int32_t {
  kAdd = 1,          // Add(short a, short b) -> long
  kUpper = 2,        // Upper(string Text) -> string; a by-reference Text is changed too
  kLiveObjects = 3,  // LiveObjects() -> long
  kUserMode = 4,     // UserMode() -> bool, from the in-place site
  kSiteWindow = 5,   // SiteWindow() -> string, the object name of the site's window
};

// The widget the object places on the site's window when activated in place.
inline constexpr const char kWidgetName[] = "fixture-widget";

}  // namespace fixture
