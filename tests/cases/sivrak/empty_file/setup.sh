: > empty.obj
