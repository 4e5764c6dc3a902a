#include "core/link.h"

#include <cstdint>

#include "core/numtext.h"
#include "core/ondo.h"
#include "platform/serial.h"

const char* const PortDialogTitle = "「もみろ」がつながっていません！";

std::string PortDialogPrompt(int port) {
  return std::string("  「もみろ」が接続してあるシリアルポート番号を入力して下さい。") +
         "現在のシリアルポート番号は" + NumberToText(static_cast<float>(port)) + "です。" + "\r" +
         "  または、「もみろ」の電源を確認して下さい。";
}

namespace {

PortPrompt AskForPort = nullptr;

// The failures after which the user is asked for another port: the port is missing, not
// ready, or its clear-to-send line stayed down.
bool PortUnusable(int err) {
  return err == ErrDeviceTimeout || err == ErrBadFileName || err == ErrDeviceUnavailable;
}

void OpenPortAskingForAnother() {
  for (;;) {
    State.LastError = 0;
    if (State.Port < 1) State.Port = 1;
    if (State.Port > 4) State.Port = 4;
    GuardedFailure(SerialOpen(State.Port));
    // The first zero byte also tests the port; to a port that did not open it fails with 52.
    GuardedFailure(SerialSend(0x00));
    if (!PortUnusable(State.LastError)) return;
    if (!AskForPort) return;  // nobody to ask: the box stays not connected
    const std::string answer = AskForPort(PortDialogPrompt(State.Port), PortDialogTitle);
    if (!answer.empty()) State.Port = RoundToInt(TextToNumber(answer));
  }
}

// Reads the reply to the identify command up to the first byte that is wrong or missing.
bool BoxIdentified() {
  for (int i = 0; IdentificationText[i] != 0; ++i) {
    uint8_t byte = 0;
    if (GuardedFailure(SerialReceive(byte))) return false;
    if (byte != static_cast<uint8_t>(IdentificationText[i])) return false;
  }
  return true;
}

}  // namespace

void SetPortPrompt(PortPrompt prompt) { AskForPort = prompt; }

void OpenSensorLink() {
  State.NotConnected = -1;
  InstallErrorGuard();
  try {
    OpenPortAskingForAnother();
  } catch (...) {
    // The window was closed while the prompt waited: the program ends, without the guard.
    RemoveErrorGuard();
    throw;
  }
  GuardedFailure(SerialSend(0x00));
  GuardedFailure(SerialSend(0x00));
  GuardedFailure(SerialSend(0xFF));
  if (BoxIdentified()) State.NotConnected = 0;
  RemoveErrorGuard();
}

int ReadChannel(int channel) {
  // A reply that came too late to an earlier command must not be taken for this one.
  SerialDiscardInput();
  if (SerialSend(static_cast<uint8_t>(0xF1 + channel)) != 0) return -1;
  uint8_t byte = 0;
  if (SerialReceive(byte) != 0) return -1;
  return byte;
}
