CONDUIT LAYER FACES: THREE ROWS OF THREE 100 BY 100 CELLS, 10 THICK, TIME IN SECONDS
ROW 1 FROM 20 TO 11.9695784 OVER TWO TURBULENT FACES, ROW 2 INACTIVE, ROW 3 LAMINAR
         1         3         3         2         1

         1         0
INTERNAL 1 (FREE) -1
-1 1 -1
0 0 0
-1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
20.0 15.9847892 11.9695784
0.0 0.0 0.0
10.0 10.5 10.0
       1.0         1       1.0                   0
       1.0         1       1.0                   0
