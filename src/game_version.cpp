// The game library's own version string, so every build of the game carries it.
namespace nl {
const char* GameVersion() { return NITROLAP_VERSION; }
}  // namespace nl
