mkdir folder.obj
