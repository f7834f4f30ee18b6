#pragma once
// The fixed identities of the library. They are what registries, layout
// hosts and scripts know the control by; never change them.
#include <cstdint>
#include <string_view>

#include "platform/automation/guid.h"

namespace quarn::control {

using automation::MakeGuid;

inline constexpr automation::GUID kLibId = MakeGuid("{F1724EF7-BD2D-4F9B-AF21-A0E3B4243363}");
inline constexpr automation::CLSID kClsidQuarnocx = MakeGuid("{F7348F3D-007D-40F1-9DB4-56627C0C991C}");
inline constexpr automation::IID kIidDQuarnocx = MakeGuid("{FABCAFFB-3F0F-4DAF-80DF-2E8B140AF53F}");
inline constexpr automation::IID kIidDQuarnocxEvents = MakeGuid("{51B47F37-5986-4052-96DA-67EC263EB1F8}");
// IQuarnocxPanel, the dispatch interface that places jog pads.
inline constexpr automation::IID kIidQuarnocxPanel = MakeGuid("{E0D93EC2-448A-4479-9AA8-CC8261A8FE7B}");
inline constexpr automation::CLSID kClsidPropPage = MakeGuid("{CCD44AE4-17F0-49D8-B0A3-FECE3224E2BF}");

inline constexpr std::string_view kProgIdCtrl = "QUARNOCX.QuarnocxCtrl.1";
inline constexpr std::string_view kProgIdPropPage = "QUARNOCX.QuarnocxPropPage.1";

inline constexpr uint16_t kLibVersionMajor = 1;
inline constexpr uint16_t kLibVersionMinor = 0;
inline constexpr uint32_t kLibLcid = 1033;
inline constexpr uint32_t kLangNeutral = 0;

}  // namespace quarn::control
