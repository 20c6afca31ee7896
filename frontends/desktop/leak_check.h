#pragma once
// For the sanitizer build's leak check at the end of a window run. SDL unloads
// libraries as it quits (the GL driver it probed or drew with), and LeakSanitizer
// cannot name a library that is gone, so no suppression could match what such a
// library left behind. Called just before SDL quits: in the sanitizer build every
// library loaded then stays loaded to the end of the process. Does nothing in
// other builds.
namespace desktop {
void keepLibrariesForTheLeakCheck();
}
