// A module that exports only the first nine names of the general group.
extern "C" {
__attribute__((visibility("default"))) void AppendToPath(void) {}
__attribute__((visibility("default"))) void AssemblerDisplay(void) {}
__attribute__((visibility("default"))) void ApplicationTreeDisplay(void) {}
__attribute__((visibility("default"))) void BrowseFile(void) {}
__attribute__((visibility("default"))) void BrowseFunction(void) {}
__attribute__((visibility("default"))) void CreateMemoryCodeBrowser(void) {}
__attribute__((visibility("default"))) void DeleteMemoryBrowser(void) {}
__attribute__((visibility("default"))) void CreateMemoryDataBrowser(void) {}
__attribute__((visibility("default"))) void CreateFileBrowser(void) {}
}
