// Present only so the crash child has a module without a build-id loaded.
extern "C" int crashNoBuildIdMarker() { return 42; }
