// Linked with one layer library taken whole and only the layers below it: every object of
// the layer must find what it calls there, so a call that points up fails this link.
int main() { return 0; }
