#pragma once
// A private interface of the control for scripting hosts (quarnsh) and
// tests: direct access to the shared buffers and delivery of timer
// messages. Hosts get it with QueryInterface; it is not in the type library.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/automation/interfaces.h"

class QWidget;

namespace quarn::control {

struct IQuarnocxHostAccess : automation::IUnknown {
  static constexpr automation::IID kIID = automation::MakeGuid("{6C1D2E5A-8F3B-4C7E-9A41-2B7D9E0F4C13}");
  // The EngineBlock (34048 bytes) and the TimeFillBuffer (128000 bytes).
  virtual uint8_t* EngineBlockData() = 0;
  virtual uint8_t* TimeFillData() = 0;
  // Runs what a timer message with this id runs (the widget sweep).
  virtual void DeliverTimer(int timerId) = 0;
  // Where the control keeps its settings: company and application of the
  // per-user profile (the application is the module's file name stem).
  virtual std::string ProfileCompany() = 0;
  virtual std::string ProfileApplication() = 0;

  // The widgets the control placed on the host's window, in list order.
  virtual int WidgetCount() = 0;
  // The kind ("DRO", "EMG" or "JOG"), its window, and its state as
  // blank-separated key=value pairs (a DRO: source, mode, incremental,
  // locked, delete, text="..."; a button: locked, delete, picture=<resource
  // number of the picture shown>; a jog pad: horizontal, vertical, locked,
  // delete, hotkeys, keys=<four codes>, dragging). False for an index out
  // of range.
  virtual bool DescribeWidget(int index, std::string* kind, QWidget** window, std::string* state) = 0;
};

}  // namespace quarn::control
