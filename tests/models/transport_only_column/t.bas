SOLUTE COLUMN OF THE SAVED-FLOW ROUND TRIP: 201 CELLS OF 1 M, K 1, HEADS 20 AND 0
ONE STEADY PERIOD OF 10 D IN 10 STEPS; FLOW AND TRANSPORT (RUN MODE 2)  
         1         1       201         1         4         2

         1         0
INTERNAL 1 (FREE) -1
-1 199*1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
20.0 199*10.0 0.0
      10.0        10       1.0
