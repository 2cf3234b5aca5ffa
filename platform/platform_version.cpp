// Keeps the platform library non-empty while it grows.
namespace mvr::platform {
int platformLibraryAnchor() { return 0; }
}
