// Stands for a core source that calls the user interface: its layer's link check must
// fail on it (the layer_links_probe test expects exactly that failure).
void RefreshWindowTitle();

void ProbeCallsUp() { RefreshWindowTitle(); }
