// OpenCV's image codecs register GDAL on their first use, and GDAL takes two of its own
// mutexes in both orders while doing so. That inversion lies wholly inside libgdal, on
// one thread; ThreadSanitizer is told to leave it out so the reports that remain are ours.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "deadlock:libgdal.so\n";
}
#endif
