// COM on the calling thread, for as long as the object lives: the shell's
// functions (ShellExecuteW) and the taskbar's interface ask for it on every
// thread that calls them. Windows only.
#pragma once

#ifdef _WIN32
namespace tv {

class ComApartment {
 public:
  // A single-threaded apartment, without OLE1 DDE, as the shell asks for.
  ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  // Uninitialises only what the constructor initialised.
  ~ComApartment();

  // COM can be used on this thread (also when another apartment kind was
  // already set up here by someone else).
  bool ready() const { return ready_; }

 private:
  bool initialised_ = false;
  bool ready_ = false;
};

}  // namespace tv
#endif
