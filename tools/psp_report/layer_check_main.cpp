// The layer checks link a layer's every object; they run nothing.
int main() { return 0; }
