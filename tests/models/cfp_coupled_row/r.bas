PIPES IN A ROW OF FIVE 100 BY 100 CELLS, FACE CONDUCTANCE 1E-3 M2/S, SECONDS
FIXED HEADS 10 AND 9, NODES IN COLUMNS 2 AND 4 JOINED BY ONE TUBE
         1         1         5         1         1

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
10.0 9.5 9.5 9.5 9.0
       1.0         1       1.0                   0
