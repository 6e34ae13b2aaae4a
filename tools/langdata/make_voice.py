#!/usr/bin/env python3
"""Writes data/voice phrases/english.txt: captions of the module's voice phrases 701 to 954, all
usable as zone names. Each line: a label, ".", the voice index in four digits, "_", the uses
separated by "." (8 = zone name), "=" and the caption."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
rooms = """Kitchen|Living room|Dining room|Hall|Corridor|Stairs|Staircase|Bedroom|Children's room|Guest room|Bathroom|Toilet|Shower room|Sauna|Laundry|Utility room|Boiler room|Pantry|Wardrobe|Office|Study|Library|Workshop|Garage|Garage door|Carport|Basement|Cellar|Attic|Loft|Balcony|Terrace|Veranda|Porch|Front door|Back door|Side door|Entrance|Main entrance|Service entrance|Emergency exit|Lobby|Reception|Waiting room|Meeting room|Conference room|Server room|Archive|Storeroom|Warehouse|Loading bay|Shop floor|Sales area|Cash desk|Showroom|Canteen|Break room|Changing room|Gym|Swimming pool|Pool house|Greenhouse|Garden|Yard|Backyard|Front yard|Driveway|Gate|Fence|Perimeter|Parking lot|Shed|Barn|Stable|Workshop door|Technical room|Electrical room|Plant room|Roof|Roof hatch|Skylight|Hobby room|Elevator|Lift shaft|Safe|Vault|Strongroom|Window|Glass door|Patio door|Shutter|Roller door|Hallway|Landing|Mezzanine|Annex|Extension|Outbuilding|Summer house|Cottage|Apartment|Flat|Studio|Nursery|Playroom|Cinema room|Music room|Games room|Bar|Wine cellar|Cold room|Freezer room|Kitchenette|Back office|Manager's office|Laboratory|Classroom|Ward|Pharmacy|Workshop hall|Production hall|Assembly area|Packing area|Dispatch area|Goods in|Goods out|Yard gate|Barrier|Tower|Chapel|Dressing room|Gallery|Boot room|Exhibition area|Porch door|Basement door|Attic door""".split("|")
floors = ["Ground floor", "First floor", "Second floor", "Third floor", "Fourth floor", "Fifth floor",
          "Top floor", "Lower ground floor", "Basement level 1", "Basement level 2"]
areas = ["Area %d" % i for i in range(1, 21)]
buildings = ["Building %d" % i for i in range(1, 11)]
sectors = ["North side", "South side", "East side", "West side", "North wing", "South wing", "East wing",
           "West wing", "Left wing", "Right wing", "Front", "Rear", "Upstairs", "Downstairs", "Inside",
           "Outside", "Centre", "Courtyard", "Rooftop", "Underground"]
extra = (["Bedroom %d" % i for i in range(2, 7)] + ["Office %d" % i for i in range(2, 7)] +
         ["Window %d" % i for i in range(1, 11)] + ["Door %d" % i for i in range(1, 11)] +
         ["Detector %d" % i for i in range(1, 11)] +
         ["Motion sensor", "Smoke detector", "Heat detector", "Glass break detector", "Door contact",
          "Window contact", "Panic button", "Keypad", "Siren", "Water sensor", "Gas detector", "Beam", "Fire door", "Loading door",
          "Curtain detector", "Shock sensor", "Vibration sensor"])
names = rooms + floors + areas + buildings + sectors + extra
assert len(set(names)) == len(names), [n for n in names if names.count(n) > 1]
assert len(names) >= 254, len(names)
lines = ["phrase.%04d_8=%s" % (701 + i, name) for i, name in enumerate(names[:254])]
folder = os.path.join(HERE, "..", "..", "data", "voice phrases")
os.makedirs(folder, exist_ok=True)
with open(os.path.join(folder, "english.txt"), "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
