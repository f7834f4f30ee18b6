// A loadable module that is not a server: it has none of the entry points.
extern "C" __attribute__((visibility("default"))) int QuarnNotAServer() { return 0; }
