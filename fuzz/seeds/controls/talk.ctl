first
Button
 Name: QELT Talk hi
 Key1: T
 Key2: None
 Pressed:  say("hi");
 Released: ;
button
 Name: x
